0
0: 0 1 2 -1 -1 -1
not a cell record
