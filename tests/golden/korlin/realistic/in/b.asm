* Output routine and data
PRINT	pshs	a,b,x,y
	leax	MSG,pcr
OUT	lda	,x+
	beq	PDONE
WAIT	ldb	ACIA
	bitb	#$02
	beq	WAIT
	sta	ACIA+1
	bra	OUT
PDONE	lda	[VECTOR]
	ldb	[2,y]
	leay	d,y
	tfr	x,d
	exg	a,b
	andcc	#$AF
	puls	a,b,x,y,pc
VECTOR	fdb	PRINT
MSG	fcc	"HELLO, 6809"
	fcb	13,10,0
BUFFER	rmb	32
	rmb	64
STACK	equ	*
