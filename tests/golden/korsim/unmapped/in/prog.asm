	org	$2000
	nop
