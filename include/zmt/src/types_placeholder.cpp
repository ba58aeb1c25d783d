// filled by the public types
