"Lot Size (sq ft)",12,NUMBER
"Zoning Classification",30
"Flood Zone",8
"FEMA Map / Panel No.",20
"Census Tract",10
"Tax Parcel Number",24
"Annual Taxes",12,NUMBER,2
"Year Built",4,NUMBER
"Gross Living Area (sq ft)",8,NUMBER
"Rooms / Bedrooms / Baths",14
"Basement Finished %",3,NUMBER
"Garage / Carport",20
"Heating / Cooling",30
"Condition",20
"Quality of Construction",20
"HOA Dues per Month",10,NUMBER,2
"Site Value",12,NUMBER
"Date of Inspection",12
"Lender Loan Number",20
"Comparables Photographed",1,HOT_BOX
