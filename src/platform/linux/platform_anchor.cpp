// Keeps the platform library non-empty while layers are added one by one.
