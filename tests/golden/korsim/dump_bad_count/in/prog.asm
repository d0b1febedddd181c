	org	$C000
START	nop
	org	$FFFE
	fdb	START
