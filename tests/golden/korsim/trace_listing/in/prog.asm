	org	$C000
START	lds	#$0400
	ldx	#$1234
	pshs	x,a
	leay	[2,s]
	exg	x,y
	fcb	$1F,$81	tfr a,x: X is $FF00 and A
	puls	a,x
DONE	bra	DONE
	org	$FFFE
	fdb	START
