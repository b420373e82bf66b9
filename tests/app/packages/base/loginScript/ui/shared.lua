return { source = "base-shared" }
