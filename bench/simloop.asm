* simloop.asm: the long loop that bench/simrun.sh times in korsim: a mix of what programs
* spend their time on (8- and 16-bit loads, stores and arithmetic, indexed and direct operands,
* a subroutine call, branches), run until the cycle count ends it.
	setdp	$00
	org	$0000
COUNT	rmb	2
SUM	rmb	2
	org	$C000
START	lds	#$0400
	ldu	#$1000
OUTER	ldx	#$2000
	ldb	#64
INNER	lda	,x
	adda	#3
	sta	,x+
	bsr	ADDUP
	decb
	bne	INNER
	ldd	COUNT
	addd	#1
	std	COUNT
	leau	-1,u
	cmpu	#0
	bne	OUTER
	bra	START
ADDUP	pshs	a
	ldd	SUM
	addd	-1,x
	std	SUM
	puls	a,pc
	org	$FFFE
	fdb	START
