* 32 bytes, then a 33rd that starts a new record
 org $100
 fcb 0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15
 fcb 16,17,18,19,20,21,22,23,24,25,26,27,28,29,30,31
 fcb 32
* 40 bytes from one line
 org $200
 fcb 1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,22,23,24,25,26,27,28,29,30,31,32,33,34,35,36,37,38,39,40
* an org to where the record goes on does not cut it
 org $300
 fcb 1
 org $301
 fcb 2
* org back, org forward, rmb 1 and rmb 0
 org $2ff
 fcb 3
 org $400
 fcb 4
 rmb 1
 fcb 5
 rmb 0
 fcb 6
* across the top of memory
 org $fffe
 fcb 1,2,3,4
* a line with errors passes its bytes, an unknown operation none
 lda #300
 zork 1,2
 bra $8000
* the example record
 org $100
 ldx #$1234
 lda #$10
 rmb 10
 fcb $12
