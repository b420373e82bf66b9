return { source = "extend-shared" }
