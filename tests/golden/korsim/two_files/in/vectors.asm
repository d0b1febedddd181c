	org	$FFFE
	fdb	$C000
