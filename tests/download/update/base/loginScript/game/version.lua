return { name = "base", version = 1 }
