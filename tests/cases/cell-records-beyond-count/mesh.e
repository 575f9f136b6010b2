1
0: 0 1 2 -1 -1 -1
1: 0 2 1 -1 -1 -1
# made by hand: one cell counted, one more written
