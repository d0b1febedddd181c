* Forward references across the two passes
	org	$100
START	ldx	#TABLE		immediate: no form to choose
	lda	COUNT		extended: COUNT is defined further down
	bra	LOOP
	fdb	TOTAL,COUNT
LOOP	lda	,x+
	bne	LOOP
COUNT	equ	TOTAL/2		an equ with a forward label: no error
TOTAL	equ	$40
	lda	COUNT		direct now: COUNT is known
V	set	1
	fcb	V
V	set	V+1
	fcb	V
	org	ORIGIN		error 5: the origin is a forward reference
ORIGIN	equ	$200
TABLE	fcb	1,2,3
