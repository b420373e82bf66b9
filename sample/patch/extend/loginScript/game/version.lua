-- Delivered by the sample's patch into extend.zpk: after the update step the content reads v3.
return { name = "extend", version = 3 }
