(command "shell" "del $$$.lsp")
(prompt "\nTALH: TALVEX saved no changes.")
(prin1)
