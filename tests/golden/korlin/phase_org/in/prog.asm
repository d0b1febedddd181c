* B is 0 in pass 1 and $400 in pass 2: the org moves every later line
B	equ	C
	org	B
HERE	nop
C	equ	$400
	fdb	HERE
