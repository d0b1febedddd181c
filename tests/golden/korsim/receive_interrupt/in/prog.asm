ACIA	equ	$E000
	org	$C000
START	lds	#$0400
	lda	#3
	sta	ACIA
	lda	#$95		receive interrupt, 8 bits
	sta	ACIA
	andcc	#$EF
WAIT	bra	WAIT		the interrupts do the work
IRQ	lda	ACIA
	bpl	NOTME
	lda	ACIA+1
	sta	ACIA+1
	inc	$10		bytes received
NOTME	rti
	org	$FFF8
	fdb	IRQ
	org	$FFFE
	fdb	START
