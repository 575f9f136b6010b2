 VARIABLES= "X", "Y" 
 ZONE E=       1 N=       3 F=FEPOINT ET=triangle
  0.00000E+00  0.00000E+00  0.20000E+01
  0.00000E+00  0.00000E+00  0.10000E+01
       1       2       3
