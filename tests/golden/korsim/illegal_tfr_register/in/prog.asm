	org	$C000
START	fcb	$1F,$67
	org	$FFFE
	fdb	START
