return { name = "patched base", version = 2 }
