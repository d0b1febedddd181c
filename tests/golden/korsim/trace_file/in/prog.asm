	org	$C000
START	lda	#$80
	nega
	daa
DONE	bra	DONE
	org	$FFFE
	fdb	START
