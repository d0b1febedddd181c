***********************************************
* Copy a zero-terminated string and count it  *
***********************************************
ACIA	equ	$E000		serial port
	setdp	$00
	org	$0000
COUNT	rmb	2		direct-page counter
SRC	rmb	2
	org	$C000
RESET	lds	#STACK
	ldx	#MSG
	stx	<SRC
	ldy	#BUFFER
	clr	COUNT
	clr	COUNT+1
COPY	lda	,x+		next character
	sta	,y+
	beq	DONE
	inc	COUNT+1
	bne	COPY
	inc	COUNT
	bra	COPY
DONE	ldd	COUNT
	jsr	PRINT		defined in b.asm
	lbra	RESET
