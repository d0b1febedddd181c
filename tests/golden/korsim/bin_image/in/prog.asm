	org	$C000
START	ldd	#$1234
DONE	bra	DONE
	org	$FFFE
	fdb	START
