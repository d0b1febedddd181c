 org $100
* line 2
* line 3
* line 4
* line 5
* line 6
* line 7
* line 8
* line 9
* line 10
* line 11
loop  lda  #$10  comment
tbl  fcb 1,2,3,4,5,6,7,8,9,10,11,12,13
