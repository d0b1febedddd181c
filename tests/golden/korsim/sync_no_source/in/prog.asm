	org	$C000
START	sync
	org	$FFFE
	fdb	START
