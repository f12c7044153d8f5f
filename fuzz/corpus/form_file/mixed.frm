"Owner"

"Lot Size",12,NUMBER,2
"Unclosed,12
"Right",80,RIGHTTEXT,3
"Box",1,hot_box
; comment
"x",0,,9
