SUM	equ	$0010
	org	$C000
START	ldx	#TABLE
	ldb	#COUNT
	clra
LOOP	adda	,x+
	decb
	bne	LOOP
	sta	SUM
DONE	bra	DONE
TABLE	fcb	1,2,3,4,5
COUNT	equ	*-TABLE
	org	$FFFE
	fdb	START
