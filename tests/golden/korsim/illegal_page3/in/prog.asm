	org	$C000
START	nop
	fcb	$11,$FF
	org	$FFFE
	fdb	START
