// Archive update and inventory operations of the console.
