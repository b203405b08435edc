R"sql(
CREATE TABLE custom_http_method_descriptions (
  workspace_id TEXT NOT NULL,
  method_id TEXT NOT NULL,
  description TEXT NOT NULL CHECK (length(CAST(description AS BLOB)) BETWEEN 1 AND 500),
  PRIMARY KEY (workspace_id, method_id),
  FOREIGN KEY (workspace_id, method_id) REFERENCES custom_http_methods(workspace_id, method_id) ON DELETE CASCADE
);
)sql"
