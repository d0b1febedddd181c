	org	$0200
START	swi3		a byte into B, C set at the end of input
	swi2		written back (the last one twice)
	bcc	START
	sync
