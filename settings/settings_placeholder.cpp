// Placeholder until the settings library's first source lands.
