return { source = "base-login" }
