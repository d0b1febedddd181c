
LAST	equ	$42
