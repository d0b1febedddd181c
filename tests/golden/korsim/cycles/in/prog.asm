	org	$C000
START	inca
	bra	START
	org	$FFFE
	fdb	START
