	org	$1000
START	ldx	#$BEEF
DONE	bra	DONE
