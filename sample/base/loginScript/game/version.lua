-- The content version of the base package; the extend package ships a newer one that shadows it.
return { name = "base", version = 1 }
