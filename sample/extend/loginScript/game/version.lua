-- Shipped in extend.zpk, which is mounted first: this file shadows the base package's copy.
return { name = "extend", version = 2 }
