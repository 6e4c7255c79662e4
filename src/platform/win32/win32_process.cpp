// Placeholder so the binding library has a source until its files land.
