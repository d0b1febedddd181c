	org	$C000
START	lds	#$0400
	cwai	#$EF
	org	$FFFE
	fdb	START
