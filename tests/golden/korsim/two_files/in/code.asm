	org	$C000
START	ldy	#$0042
DONE	bra	DONE
