	org	$0100
LOOP	swi3
	bcs	END
	incb
	swi2
	bra	LOOP
END	ldb	#'!
	swi2
	sync
