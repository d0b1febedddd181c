 fcb 1
