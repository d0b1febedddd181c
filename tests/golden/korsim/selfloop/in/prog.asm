	org	$C000
START	lda	#1
DONE	bra	DONE
	org	$FFFE
	fdb	START
