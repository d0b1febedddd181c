	org	$C000
START	lds	#$0400
	swi
DONE	bra	DONE
HANDLER	ldb	#$5A
HDONE	bra	HDONE
	org	$FFFA
	fdb	HANDLER
	fdb	0
	fdb	START
