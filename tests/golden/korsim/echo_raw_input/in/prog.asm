ACIA	equ	$E000
	org	$C000
START	lda	#3
	sta	ACIA
	lda	#$15
	sta	ACIA
WAIT	lda	ACIA
	lsra
	bcc	WAIT
	lda	ACIA+1
	cmpa	#13
	bne	SHOW
	lda	#'/
SHOW	sta	ACIA+1
	bra	WAIT
	org	$FFFE
	fdb	START
