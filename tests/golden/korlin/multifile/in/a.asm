* first file
START	lda	LAST
	bsr	SUB
	fcb	LAST
