	org	$C000
START	nop
	fcb	$01
	org	$FFFE
	fdb	START
