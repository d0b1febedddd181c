 org $10
 fcb 1,2
* a comment line without line feed