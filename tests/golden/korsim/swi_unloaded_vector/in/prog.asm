	org	$C000
START	lds	#$0400
	swi
	org	$FFFE
	fdb	START
